// HostProtocolTests
