// PluginTestSupport
