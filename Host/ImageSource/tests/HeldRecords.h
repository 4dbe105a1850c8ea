// A record source over records held in memory, counting which hook each answer asked.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "ImageSource/RecordImageSource.h"

namespace ImageSourceTest {

class HeldRecords final : public ImageSource::RecordImageSource {
public:
    explicit HeldRecords(std::vector<ImageSource::PhotoRecord> records)
        : claimed(records.size()), mRecords(std::move(records)) {}

    std::size_t claimed;  // what recordCount answers
    int plainReads = 0;
    int propertyReads = 0;

private:
    std::size_t recordCount() override { return claimed; }
    const ImageSource::PhotoRecord& recordAt(std::uint32_t index) override {
        ++plainReads;
        return mRecords.at(index);
    }
    const ImageSource::PhotoRecord& recordWithPropertiesAt(std::uint32_t index) override {
        ++propertyReads;
        return mRecords.at(index);
    }

    std::vector<ImageSource::PhotoRecord> mRecords;
};

}  // namespace ImageSourceTest
