console.log(3, "ab", 3, 2);
