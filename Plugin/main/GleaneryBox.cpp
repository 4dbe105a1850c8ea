// GleaneryBox
