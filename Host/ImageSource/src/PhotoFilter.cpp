// PhotoFilter: the bounds checked on a photo's record, and the source that keeps the photos within them.
#include "ImageSource/PhotoFilter.h"

namespace ImageSource {

// Both date bounds are inclusive and compare instants, not recorded offsets. A photo without an
// answered date fails as soon as either bound is set, and is not held back by its date when
// neither is.
bool PhotoFilter::keeps(const PhotoRecord& photo) const {
    if (minimumRating && photo.rating < *minimumRating) return false;
    if (!since && !until) return true;
    const auto answered = createdAsAnswered(photo, recordedOnly);
    if (!answered) return false;
    const Foundation::Date created = answered->instant;
    return (!since || created >= *since) && (!until || created <= *until);
}

FilteredImageSource::FilteredImageSource(std::unique_ptr<RecordImageSource> photos, PhotoFilter filter)
    : mPhotos(std::move(photos)), mFilter(filter) {}

FilteredImageSource::~FilteredImageSource() = default;

std::size_t FilteredImageSource::sourceCount() { return mPhotos->recordCount(); }

// Runs once, at the first question that needs it, reading every record; later calls return at
// once, without progress. mKept is set only at the end, so a read that throws leaves the choice to
// be made anew.
void FilteredImageSource::choose(const Progress& progress) {
    if (mKept) return;
    std::vector<std::uint32_t> kept;
    const std::size_t total = mPhotos->recordCount();
    for (std::uint32_t index = 0; index < total; ++index) {
        if (mFilter.keeps(mPhotos->recordAt(index))) kept.push_back(index);
        if (progress) progress(index + 1, total);
    }
    mKept = std::move(kept);
}

std::size_t FilteredImageSource::recordCount() {
    choose();
    return mKept->size();
}

const PhotoRecord& FilteredImageSource::recordAt(std::uint32_t index) {
    choose();
    // Positions among the kept photos map to the source's own: with {2, 5, 9} kept, index 1 reads
    // record 5.
    return mPhotos->recordAt((*mKept)[index]);
}

const PhotoRecord& FilteredImageSource::recordWithPropertiesAt(std::uint32_t index) {
    choose();
    return mPhotos->recordWithPropertiesAt((*mKept)[index]);
}

}  // namespace ImageSource
