// The two subcommands; each returns the exit status.
#pragma once

namespace jury {

int write_answer(const char* input_name);
int validate(const char* input_name, const char* answer_name);

}  // namespace jury
