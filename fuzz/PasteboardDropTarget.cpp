// Fuzz target: drops on the plug-in's key tables as the host's table views hand them over, from the
// plug-in's own drags and from drags that another program's pasteboard could bring, checking that the
// chosen keys stay distinct and known and that each drop does only what it says.
//
// An input is an 11-byte header, then the payload:
//   byte 0      bit 0: drop on the available-keys table (else the chosen one); bit 1: on the row (else
//               above it); bit 2: choose the keys in reverse row order; bits 3-4: the drag (0: a
//               foreign one carrying the payload as the pasteboard's bytes; 1: a foreign one carrying
//               the payload's bytes as row numbers; 2: rows of the available-keys table; 3: rows of
//               the chosen-keys table, each payload byte a row)
//   bytes 1-2   which available rows are chosen before the drop, one bit each (little-endian)
//   bytes 3-6   the operations a foreign drag offers (little-endian)
//   bytes 7-10  the proposed drop row, taken into what a table view proposes: -1 (past the end) to
//               the number of rows, and on a row only for one of its rows or -1
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "AppKit/Pasteboard.h"
#include "AppKit/TableView.h"
#include "ExportHost/ExportImageSource.h"
#include "FuzzTargets.h"
#include "PluginLoader/InterfaceLookup.h"
#include "PluginLoader/PluginLoader.h"
#include "Settings/SettingsDriver.h"

namespace {

using Labels = std::vector<std::string>;

constexpr std::size_t kHeaderLength = 11;
constexpr const char* kPasteboardType = "ExportKeyPboardType";

/// A host with no photos: drops never reach the image source.
class NoPhotos final : public ExportHost::ExportImageSource {
public:
    std::int32_t imageCount() override { return 0; }
    std::optional<std::string> imagePathAtIndex(std::uint32_t) override { return std::nullopt; }
    std::optional<std::string> imageTitleAtIndex(std::uint32_t) override { return std::nullopt; }
    std::optional<Foundation::RecordedDate> imageDateAtIndex(std::uint32_t) override { return std::nullopt; }
    std::optional<Foundation::Record> imageTiffPropertiesAtIndex(std::uint32_t) override { return std::nullopt; }
    ExportHost::ImageSize imageSizeAtIndex(std::uint32_t) override { return {}; }
    std::vector<std::string> imageKeywordsAtIndex(std::uint32_t) override { return {}; }
    std::optional<std::string> imageCommentsAtIndex(std::uint32_t) override { return std::nullopt; }
    std::int32_t imageRatingAtIndex(std::uint32_t) override { return 0; }
    double imageRotationAtIndex(std::uint32_t) override { return 0; }
    ExportHost::ImageFormat imageFormatAtIndex(std::uint32_t) override { return 0; }
    std::optional<std::string> getExtensionForImageFormat(ExportHost::ImageFormat) override { return std::nullopt; }
    ExportHost::ExportController* exportController() override { return nullptr; }
    void clickExport() override {}
};

/// A drag from outside the plug-in: any bytes under the plug-in's type, any offered operations.
class ForeignDrag final : public AppKit::DraggingInfo {
public:
    explicit ForeignDrag(AppKit::DragOperation offered) : mOffered(offered) {
        mPasteboard.declareTypes({kPasteboardType}, nullptr);
    }
    AppKit::Pasteboard& draggingPasteboard() override { return mPasteboard; }
    AppKit::DragOperation draggingSourceOperationMask() const override { return mOffered; }
    Foundation::Object* draggingSource() const override { return nullptr; }

private:
    AppKit::Pasteboard mPasteboard;
    AppKit::DragOperation mOffered;
};

/// The plug-in as the host opens it, once per process: the built bundle through the plug-in loader.
struct Host {
    NoPhotos photos;
    std::unique_ptr<PluginLoader::BundledPlugin> plugin;
    std::unique_ptr<Settings::SettingsDriver> settings;
    AppKit::TableView* available = nullptr;
    AppKit::TableView* chosen = nullptr;
};

// What a step of opening the plug-in made; its failure is a broken promise.
template <class T>
T madeBy(Foundation::Result<T> step) {
    FuzzTargets::expect(step.ok(), "the plug-in does not open: " + (step ? std::string() : step.error().message));
    return std::move(step).value();
}

Host& host() {
    // Never destroyed: the plug-in's code stays loaded for the life of the process anyway.
    static Host* opened = [] {
        auto* made = new Host;
        made->plugin = madeBy(PluginLoader::open(madeBy(PluginLoader::defaultPluginPath()), &made->photos));
        made->settings = madeBy(Settings::SettingsDriver::attach(*made->plugin));
        AppKit::View* view = made->plugin->plugin().settingsView();
        made->available =
            madeBy(PluginLoader::findById<AppKit::TableView>(made->plugin->interface(), view, "couldTable", "table"));
        made->chosen =
            madeBy(PluginLoader::findById<AppKit::TableView>(made->plugin->interface(), view, "willTable", "table"));
        return made;
    }();
    return *opened;
}

template <class T>
T readLittleEndian(const std::uint8_t* bytes) {
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i);
    return static_cast<T>(value);
}

bool isSubsequence(const Labels& part, const Labels& whole) {
    auto at = whole.begin();
    for (const std::string& label : part) {
        at = std::find(at, whole.end(), label);
        if (at == whole.end()) return false;
        ++at;
    }
    return true;
}

Labels selectedLabels(AppKit::TableView& table) {
    Labels labels;
    for (const std::int32_t row : table.selectedRowIndexes()) {
        const auto value = table.objectValueAt(nullptr, row);
        labels.push_back(value ? value->description() : std::string());
    }
    return labels;
}

}  // namespace

int FuzzTargets::pasteboardDrop(const std::uint8_t* data, std::size_t size) {
    Host& h = host();
    if (size < kHeaderLength) return 0;
    const std::uint8_t flags = data[0];
    const auto choice = readLittleEndian<std::uint16_t>(data + 1);
    const auto offered = readLittleEndian<AppKit::DragOperation>(data + 3);
    const std::uint8_t* payload = data + kHeaderLength;
    const std::size_t payloadSize = size - kHeaderLength;

    AppKit::TableView& target = (flags & 1) != 0 ? *h.available : *h.chosen;
    auto position = (flags & 2) != 0 ? AppKit::TableViewDropOperation::On : AppKit::TableViewDropOperation::Above;
    const int drag = (flags >> 3) & 3;

    // The chosen list before the drop, as a user makes it with the copy button. Both selections go
    // first: selecting a row that a drag left selected changes nothing, and so does not bring the
    // button back after a drop's deselection disabled it.
    h.available->deselectAll(nullptr);
    h.chosen->deselectAll(nullptr);
    const Settings::FieldList& fields = h.settings->availableFields();
    Settings::FieldList chosenFields;
    for (std::size_t row = 0; row < fields.size() && row < 16; ++row) {
        if ((choice >> row) & 1) chosenFields.push_back(fields[row]);
    }
    if ((flags & 4) != 0) std::reverse(chosenFields.begin(), chosenFields.end());
    const auto taken = h.settings->chooseFields(chosenFields);
    expect(taken.ok(), taken ? std::string() : taken.error().message);
    h.available->deselectAll(nullptr);
    h.chosen->deselectAll(nullptr);
    const Labels before = h.settings->chosenLabels();

    const std::int64_t rowCount = target.numberOfRows();
    const auto proposedRow = static_cast<std::int32_t>(readLittleEndian<std::uint32_t>(data + 7) % (rowCount + 2) - 1);
    if (proposedRow == rowCount) position = AppKit::TableViewDropOperation::Above;

    std::vector<std::int32_t> rows;
    for (std::size_t i = 0; i < payloadSize; ++i) rows.push_back(static_cast<std::int8_t>(payload[i]));

    std::unique_ptr<AppKit::DragSession> session;
    std::unique_ptr<ForeignDrag> foreign;
    AppKit::DragOperation validated = AppKit::kDragOperationNone;
    bool accepted = false;
    AppKit::DragOperation sourceOffers = offered;
    if (drag >= 2) {
        // A user's drag: the rows are selected first, as only selected rows can be dragged.
        AppKit::TableView& source = drag == 2 ? *h.available : *h.chosen;
        const AppKit::IndexSet selection(rows.begin(), rows.end());
        source.selectRowIndexes(selection, false);
        session = source.beginDrag(selection);
        if (session == nullptr) {
            expect(h.settings->chosenLabels() == before, "a drag that did not begin changed the chosen keys");
            return 0;
        }
        sourceOffers = session->draggingSourceOperationMask();
        validated = session->placeOver(target, proposedRow, position);
        if (validated != AppKit::kDragOperationNone) {
            expect(session->dropPosition() == AppKit::TableViewDropOperation::Above && session->dropRow() >= 0 &&
                       session->dropRow() <= target.numberOfRows(),
                   "validation leaves the drop at row " + std::to_string(session->dropRow()));
            accepted = session->drop();
        }
    } else {
        // A drag from elsewhere, handed to the data source as the table view hands its own drops.
        foreign = std::make_unique<ForeignDrag>(offered);
        AppKit::Pasteboard& pasteboard = foreign->draggingPasteboard();
        if (drag == 0) {
            pasteboard.setData(Foundation::ByteBuffer(std::string(reinterpret_cast<const char*>(payload), payloadSize)),
                               kPasteboardType);
        } else {
            Foundation::Value::List list(rows.begin(), rows.end());
            pasteboard.setPropertyList(Foundation::Value(std::move(list)), kPasteboardType);
        }
        AppKit::TableViewDataSource* dataSource = target.dataSource();
        expect(dataSource != nullptr, "a key table has no data source");
        target.setDropRow(proposedRow, position);
        validated = dataSource->tableViewValidateDrop(target, *foreign, proposedRow, position);
        if (validated != AppKit::kDragOperationNone) {
            expect(target.dropOperation() == AppKit::TableViewDropOperation::Above && target.dropRow() >= 0 &&
                       target.dropRow() <= target.numberOfRows(),
                   "validation leaves the drop at row " + std::to_string(target.dropRow()));
            accepted = dataSource->tableViewAcceptDrop(target, *foreign, target.dropRow(), target.dropOperation());
        }
    }

    const Labels after = h.settings->chosenLabels();
    std::set<std::string> known;
    for (const Settings::Field& field : fields) known.insert(field.label);
    const std::set<std::string> distinct(after.begin(), after.end());
    expect(distinct.size() == after.size(), "a drop chose a key twice");
    expect(std::all_of(after.begin(), after.end(), [&](const std::string& label) { return known.contains(label); }),
           "a drop chose a key the plug-in does not offer");
    if (&target == h.available) expect(!accepted, "the available-keys table took a drop");
    if (!accepted) {
        expect(after == before, "a refused drop changed the chosen keys");
        return 0;
    }
    if ((sourceOffers & AppKit::kDragOperationMove) != 0) {
        Labels sortedBefore = before, sortedAfter = after;
        std::sort(sortedBefore.begin(), sortedBefore.end());
        std::sort(sortedAfter.begin(), sortedAfter.end());
        expect(sortedAfter == sortedBefore, "a move changed which keys are chosen");
    } else {
        expect(isSubsequence(before, after), "a copy lost or reordered keys that were chosen");
        // Exactly the keys this copy put in place are selected.
        std::set<std::string> added(after.begin(), after.end());
        for (const std::string& label : before) added.erase(label);
        const Labels selected = selectedLabels(*h.chosen);
        expect(std::set<std::string>(selected.begin(), selected.end()) == added && selected.size() == added.size(),
               "a copy selects other rows than the keys it added");
    }
    return 0;
}
