#include "checker/driver.h"
#include "textio/fatal.h"
#include "textio/platform.h"

int main(int argc, char** argv) {
    platform::start(argc, argv, textio::stop_processor_fault);
    checker::run();
}
