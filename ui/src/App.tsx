/** The root of the interface; the screens mount under it. */
export function App() {
  return (
    <main className="app">
      <h1>Lumenhaven</h1>
    </main>
  );
}
