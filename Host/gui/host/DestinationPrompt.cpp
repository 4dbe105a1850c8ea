// Building the save dialog that answers the plug-in's destination prompt.
#include "host/DestinationPrompt.h"

#include <QFileDialog>

#include "ExportHost/ExportPluginProtocol.h"
#include "host/HostTexts.h"

namespace GuiHost {

// Asked anew for each prompt, since exportPhotos calls this on every export and the plug-in's
// answers may have changed in between.
DestinationProposal destinationProposalOf(ExportHost::ExportPluginProtocol& plugin) {
    return {QString::fromStdString(plugin.defaultDirectory()), QString::fromStdString(plugin.defaultFileName()),
            QString::fromStdString(plugin.requiredFileType())};
}

// Type "csv" gives the text "CSV" and "csv" for its two places. Both go in with one arg call, so a
// percent sign in the first is not taken for the second's place.
QString nameFilterFor(const QString& fileType) {
    if (fileType.isEmpty()) return {};
    return hostText("FileTypeFilterKey").arg(fileType.toUpper(), fileType);
}

std::unique_ptr<QFileDialog> makeDestinationPrompt(const DestinationProposal& proposal, QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent, hostText("ExportToKey"));
    dialog->setObjectName(QStringLiteral("destinationPrompt"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(proposal.directory);
    QStringList filters;
    if (const QString filter = nameFilterFor(proposal.fileType); !filter.isEmpty()) filters << filter;
    filters << hostText("AllFilesKey");
    dialog->setNameFilters(filters);
    // Only a name typed without an extension gets this one: with type "csv", "trip" becomes
    // "trip.csv" while "trip.txt" stays as typed.
    dialog->setDefaultSuffix(proposal.fileType);
    dialog->selectFile(proposal.fileName);
    return dialog;
}

}  // namespace GuiHost
