var k = 1;
