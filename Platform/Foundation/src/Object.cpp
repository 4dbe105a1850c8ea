// Object
