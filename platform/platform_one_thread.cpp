// back_table_ahead for a build of one thread on POSIX (the adapters, whose
// judges may kill a checker that starts a thread, and their single source
// files, which a judge compiles without a thread library): the writes fault
// the table's pages in themselves, as on Windows. The results are the same;
// the largest task takes about a third longer.
#include "platform/platform.h"

namespace platform {

void back_table_ahead(void*, std::size_t) {}

}  // namespace platform
