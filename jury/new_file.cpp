/*
 * Replaces a file whole: the bytes go to a new file beside the name, which a commit then puts in
 * its place. The calls run begin, write, commit, and begun_ tells whether a new file is open;
 * without one, write and commit return false and leave why() as it was. Other failures pass
 * through failed, which drops an open new file and records the reason.
 */
#include "jury/new_file.h"

#include <algorithm>
#include <cstdint>

#include "jury/file_kind.h"
#include "jury/findings.h"
#include "jury/source.h"

namespace jury {

// The link test comes first, so a link is refused whatever kind is reported with it, even missing.
std::string refusal_to_replace(const std::string& name) {
    using platform::Kind;
    const platform::Look standing = platform::look(name.c_str());
    if (standing.link) return "it is a symbolic link, which is neither replaced nor written through";
    if (standing.what == Kind::missing || standing.what == Kind::file) return "";
    if (standing.what == Kind::unknown) return "";  // the new file's creation says why
    return "it is " + unreadable_kind(standing) + ", not a file to replace";
}

bool NewFile::failed(const std::string& reason) {
    abandon();
    reason_ = reason;
    why_ = shown_name(name_) + ": cannot be written: " + reason + "; nothing was changed";
    return false;
}

bool NewFile::begin(const std::string& name) {
    abandon();
    name_ = name;
    const std::string refusal = refusal_to_replace(name_);
    if (!refusal.empty()) return failed(refusal);
    std::uint16_t code = 0;
    if (!platform::begin_replacement(name_.c_str(), replacement_, code))
        return failed(std::string("the new file beside it cannot be created: ") + meaning_of(code));
    begun_ = true;
    return true;
}

bool NewFile::write(std::string_view bytes) {
    // The platform writes at most 2 GiB at a time.
    constexpr std::size_t PIECE = std::size_t{1} << 30;
    if (!begun_) return false;
    // Pieces of 1 GiB keep each size within int32_t: 2.5 GiB goes out as 1, 1 and 0.5 GiB. Empty
    // BYTES write nothing and succeed.
    for (std::size_t at = 0; at < bytes.size(); at += PIECE) {
        const std::size_t size = std::min(PIECE, bytes.size() - at);
        const auto* from = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        if (!platform::write(replacement_.handle, from, static_cast<std::int32_t>(size)))
            return failed("a write to the new file beside it failed (the disk may be full)");
    }
    return true;
}

bool NewFile::commit() {
    if (!begun_) return false;
    // Cleared before the call, so that neither failed nor the destructor abandons a replacement
    // whose commit was already tried.
    begun_ = false;
    std::uint16_t code = 0;
    if (platform::commit_replacement(replacement_, code)) return true;
    return failed("the new file cannot be put in its place: " + meaning_of(code));
}

bool NewFile::commit_as(const std::string& into) {
    committed_as_ = into;
    // The replacement gets a bare pointer, so it must point into the member copy, not into INTO.
    replacement_.name = committed_as_.c_str();
    return commit();
}

void NewFile::abandon() {
    if (begun_) platform::abandon_replacement(replacement_);
    begun_ = false;
}

std::string replace_file(const std::string& name, std::string_view bytes) {
    NewFile file;
    if (file.begin(name) && file.write(bytes) && file.commit()) return "";
    return file.why();
}

}  // namespace jury
