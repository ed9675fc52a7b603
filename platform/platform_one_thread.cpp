// back_table_ahead for a build of one thread on POSIX (the single source
// files of the adapters, which a judge compiles without a thread library):
// the writes fault the table's pages in themselves, as on Windows. The
// results are the same; the largest task takes about a third longer.
#include "platform/platform.h"

namespace platform {

void back_table_ahead(void*, std::size_t) {}

}  // namespace platform
