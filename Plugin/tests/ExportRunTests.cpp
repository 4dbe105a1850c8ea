// ExportRunTests
