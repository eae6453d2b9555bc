{ async *[k]() {}, get 'a'() { return {} }, set 1(v) {} }
