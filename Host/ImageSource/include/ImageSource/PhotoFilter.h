// PhotoFilter: which photos of any source an export keeps, by rating and creation date; and the source
// that keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ImageSource/RecordImageSource.h"

namespace ImageSource {

/// Bounds on what a photo's record holds; what is not set does not narrow.
struct PhotoFilter {
    std::optional<std::int32_t> minimumRating;  ///< rated at least this (a rejected photo is rated -1)
    std::optional<Foundation::Date> since;      ///< created at this instant or later
    std::optional<Foundation::Date> until;      ///< created at this instant or earlier
    /// Created as the export answers it with only recorded values (createdAsAnswered).
    bool recordedOnly = false;

    /// Whether any bound is set.
    bool narrows() const { return minimumRating || since || until; }
    /// Whether photo lies within every bound, its creation date as the export answers it; a photo
    /// without one lies within no date bound.
    bool keeps(const PhotoRecord& photo) const;
};

/// The photos of another record source that a filter keeps, in its order, answered from its records.
/// Which they are is known only once every photo of the source is read: choose() reads them, so that
/// a front end can show that reading as it goes; the first count asked for reads them otherwise.
class FilteredImageSource final : public RecordImageSource {
public:
    /// Called after each photo read, with how many are read of how many the source holds.
    using Progress = std::function<void(std::size_t read, std::size_t total)>;

    FilteredImageSource(std::unique_ptr<RecordImageSource> photos, PhotoFilter filter);
    ~FilteredImageSource() override;

    /// Reads every photo of the source and keeps those the filter keeps; once, later calls do nothing.
    void choose(const Progress& progress = {});
    /// How many photos the source holds, kept or not.
    std::size_t sourceCount();

private:
    std::size_t recordCount() override;
    const PhotoRecord& recordAt(std::uint32_t index) override;
    const PhotoRecord& recordWithPropertiesAt(std::uint32_t index) override;

    std::unique_ptr<RecordImageSource> mPhotos;
    PhotoFilter mFilter;
    std::optional<std::vector<std::uint32_t>> mKept;  // the source's indexes of the photos kept
};

}  // namespace ImageSource
