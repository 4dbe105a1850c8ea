// GleaneryKeyLists
