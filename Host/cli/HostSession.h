// HostSession: the plug-in of one run and the photos it is handed, as the host holds them.
#pragma once

#include <memory>

#include "Foundation/Result.h"
#include "ImageSource/ForwardingImageSource.h"
#include "PluginLoader/PluginLoader.h"

namespace Cli {

struct HostSession {
    std::unique_ptr<ImageSource::ForwardingImageSource> photos;
    // Declared after the photos, so that the plug-in, which points to them, goes first.
    std::unique_ptr<PluginLoader::BundledPlugin> plugin;

    /// Opens the plug-in (from where PluginLoader finds it) over no photos yet; an error when it
    /// cannot be opened. Photos opened before it keep reading meanwhile; hold a PhotoFolder::ForkPause
    /// around the call then, so that no worker is forked during its dlopen.
    static Foundation::Result<HostSession> open();
};

}  // namespace Cli
