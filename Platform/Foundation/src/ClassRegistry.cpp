// ClassRegistry
