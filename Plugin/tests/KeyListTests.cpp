// KeyListTests
