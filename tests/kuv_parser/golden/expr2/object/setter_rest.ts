{ set a(...x) {} }
