// PluginClasses
