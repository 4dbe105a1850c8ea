// InterfaceLoader
