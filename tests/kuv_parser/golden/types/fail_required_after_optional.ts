let t: [A?, B];
