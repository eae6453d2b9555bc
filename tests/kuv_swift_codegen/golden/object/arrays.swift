var a = [
    1,
    2,
    3
];
var b = [
    1
];
var c = [];
var d = [
    1,
    ,
    3
];
var e = [
    1,
    , 
];
var f = [
    ...a,
    b
];
var g = [
    [
        1
    ],
    [
        2
    ]
];
