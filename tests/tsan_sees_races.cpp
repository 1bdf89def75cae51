// A race of the program's own kind, run under ThreadSanitizer with the
// project's suppressions: a std::thread and a handler that Qt's event loop
// calls write the same number with nothing to order them. The report must
// still come, although the handler's stack runs through Qt's libraries,
// whose own calls the suppressions leave unchecked.

#include <QApplication>
#include <QTimer>

#include <thread>

namespace {

int shared = 0;

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::thread worker([] { shared = 1; });
    QTimer::singleShot(0, &app, [] {
        shared = 2;
        QApplication::quit();
    });
    const int status = QApplication::exec();
    worker.join();
    return status;
}
