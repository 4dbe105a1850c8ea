// The destination prompt: a save dialog set up from what the plug-in proposes.
#pragma once

#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

namespace ExportHost {
class ExportPluginProtocol;
}

namespace GuiHost {

/// Where the plug-in proposes to write: its default directory, default file name and file type.
struct DestinationProposal {
    QString directory;
    QString fileName;
    QString fileType;
};

DestinationProposal destinationProposalOf(ExportHost::ExportPluginProtocol& plugin);

/// The name filter for a file type in the host's language: "CSV files (*.csv)"; none for an empty type.
QString nameFilterFor(const QString& fileType);

/// A save dialog (object name "destinationPrompt") that starts in the proposal's directory with
/// its file name, filters for its file type and adds the type's extension to a bare name.
std::unique_ptr<QFileDialog> makeDestinationPrompt(const DestinationProposal& proposal, QWidget* parent);

}  // namespace GuiHost
