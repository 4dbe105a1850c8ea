// Gleanery
