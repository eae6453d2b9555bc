let u: A | B & C;
