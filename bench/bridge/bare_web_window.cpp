// The yardstick for the program's own figures: a bare Qt web engine window, nothing else in it, showing a
// page with one heading from a local file. Started with the same flags and environment as the program, it
// tells which part of a start and of the memory is the web engine's alone. Usage: bare_web_window PAGE
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    QWebEngineView view;
    view.resize(1280, 800);
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    view.show();
    return QApplication::exec();
}
