// Process entry.
#include "lib/qt/process_start.h"
#include "lib/qt/run.h"

namespace {

int app_main(int argc, char** argv) {
    return lib::run(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    lib::qt::prepare_process();
    return app_main(argc, argv);
}
