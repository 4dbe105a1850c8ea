// ScribantRegistry
