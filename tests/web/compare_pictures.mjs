// Runs in the page: the page's screenshot (/shot.png in its file system)
// against a native one (base64), as their mean difference per channel and
// the share of pixels more than 48 levels off; or the two sizes, when they
// differ. Shared by the Chromium suite and the engine suite, which pass it
// into the page as source.
export async function comparePictures(nativeBase64) {
  const pixels = async (bytes) => {
    const img = await createImageBitmap(new Blob([bytes]));
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return { w: img.width, h: img.height, d: g.getImageData(0, 0, img.width, img.height).data };
  };
  const [x, y] = [await pixels(FS.readFile('/shot.png')),
    await pixels(Uint8Array.from(atob(nativeBase64), (c) => c.charCodeAt(0)))];
  if (x.w !== y.w || x.h !== y.h) return { size: `${x.w}x${x.h} vs ${y.w}x${y.h}` };
  let sum = 0, far = 0;
  for (let i = 0; i < x.d.length; i += 4) {
    let m = 0;
    for (let k = 0; k < 3; ++k) {
      const d = Math.abs(x.d[i + k] - y.d[i + k]);
      sum += d;
      m = Math.max(m, d);
    }
    if (m > 48) ++far;
  }
  return { mean: sum / (x.w * x.h * 3), far: far / (x.w * x.h) };
}
