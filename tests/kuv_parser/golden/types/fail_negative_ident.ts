let x: -y;
