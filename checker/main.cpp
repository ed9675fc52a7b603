/*
 * Starts the text runtime before the checker, whose run never returns.
 */
#include "checker/driver.h"
#include "textio/runtime.h"

int main(int argc, char** argv) {
    textio::start(argc, argv);
    checker::run();
}
