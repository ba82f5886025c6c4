#pragma once

#include <string>
#include <vector>

namespace qff {

// Checks the path given to --summary-json before the run touches anything. Empty when
// the summary can be written there at the end; otherwise the reason, one sentence:
// the path names one of the inputs or one of the rebuilt packages the run writes into
// outDir (as text, or the same file by another name or link), lies in one of the media
// folders it writes there when media is set, or is a folder, or a place whose folder
// does not exist.
std::string RefuseSummaryPath(const std::string& path, const std::vector<std::string>& inputs,
                              const std::string& outDir, bool media);

// Writes the summary at the end of the run. A regular or new file is replaced whole
// through the atomic write the packages use, so a failure leaves what stood there; a
// special file that exists (a pipe, /dev/stdout) is written into as it is. False with
// errno set on failure.
bool WriteSummaryFile(const std::string& path, const std::string& text);

}  // namespace qff
