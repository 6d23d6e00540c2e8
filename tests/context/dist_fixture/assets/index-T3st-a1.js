const root = document.getElementById("root");
root.textContent = "<html> is text here";
