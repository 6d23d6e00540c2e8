/** A QR code of a link as an SVG image on a white tile; nothing shows when the code cannot be made. */
import QRCode from 'qrcode';
import { useEffect, useState } from 'react';

export async function qrDataUrl(text: string, width: number): Promise<string | null> {
  try {
    const svg = await QRCode.toString(text, { type: 'svg', margin: 1, width });
    return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  } catch {
    return null;
  }
}

export function QrImage({
  text,
  width,
  shownSize,
  alt,
}: {
  text: string;
  width: number;
  shownSize: number;
  alt: string;
}) {
  const [made, setMade] = useState<{ text: string; url: string | null } | null>(null);
  useEffect(() => {
    let current = true;
    void qrDataUrl(text, width).then((url) => {
      if (current) setMade({ text, url });
    });
    return () => {
      current = false;
    };
  }, [text, width]);
  const url = made?.text === text ? made.url : null;
  if (url === null) return null;
  return (
    <span className="qr-tile">
      <img src={url} alt={alt} width={shownSize} height={shownSize} />
    </span>
  );
}
