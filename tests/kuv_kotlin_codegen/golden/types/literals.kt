typealias L = 1 | "a" | true | false;
typealias Tl = """a${B}c${D}""";
