let x: ;
