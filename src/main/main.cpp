// Process entry. The window stays empty until the framework layer serves the page into it.
#include <curl/curl.h>

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    // libcurl's global state must exist before any thread starts.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return 1;
    }
    int code = 0;
    {
        QApplication app(argc, argv);
        QMainWindow window;
        window.setWindowTitle("Lumenhaven");
        window.resize(1200, 800);
        window.show();
        code = QApplication::exec();
    }
    curl_global_cleanup();
    return code;
}
