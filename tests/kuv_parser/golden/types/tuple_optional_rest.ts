let t: [A?, ...B[]];
