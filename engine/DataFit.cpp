/*
 * Judges whether a member's claimed bytes lie inside a package; each subtraction of dataOffset
 * from length is guarded first, so nothing wraps.
 */
#include "engine/DataFit.h"

namespace qff {

DataFit FitOf(std::uint64_t dataOffset, std::uint64_t claimed, std::uint64_t length) {
    DataFit fit;
    fit.available = dataOffset < length ? length - dataOffset : 0;
    fit.starts = dataOffset < length;
    fit.fits = dataOffset <= length && claimed <= length - dataOffset;
    fit.within = fit.fits && claimed != 0;
    fit.reachesEnd = !fit.within || claimed == fit.available;
    return fit;
}

}  // namespace qff
