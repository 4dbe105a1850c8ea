// GleaneryExtraction
