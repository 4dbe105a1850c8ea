// PluginTestSupport.h
