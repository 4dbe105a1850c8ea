// Assertion
