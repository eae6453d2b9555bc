declare const x = 1;
