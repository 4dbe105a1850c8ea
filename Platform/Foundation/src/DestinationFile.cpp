// DestinationFile
