// FormatMenuTests
