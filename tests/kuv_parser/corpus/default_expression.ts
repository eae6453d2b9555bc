export default { name: "config", values: [1, 2, 3] };
export as namespace Library;
